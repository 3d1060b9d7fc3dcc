# Build time on a machine with few cores. Most of a compile here went into the same headers (the
# standard library, Google Test, Qt) parsed again for every one of some five hundred small files, and
# into the inline code of those headers generated again in every object. Three things cut it, none of
# which changes what a source means:
#   - unity builds: each target's sources are compiled in batches of a few files (QUARVO_UNITY_BUILD);
#   - precompiled headers, made once per kind of target and shared by every target of that kind
#     (QUARVO_PRECOMPILED_HEADERS): plain C++, the tests, Qt widgets, and Qt widgets with the tests;
#   - lld as the linker when the compiler can use it.
# The naming check reads the compile commands with one entry per source again (.ci/naming-check).

option(QUARVO_UNITY_BUILD "Compile each target's sources in batches of a few files" ON)
option(QUARVO_PRECOMPILED_HEADERS "Precompile the common headers once for each kind of target" ON)

if(QUARVO_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# Sources compiled on their own, outside the batches (paths from the top of the repository). A file-local
# name that another source of the target shares is no reason to be here: the local-names check fails on
# it wherever the two sources are compiled.
set(QUARVO_UNITY_ALONE
    # After a test's "using namespace shell", the start-up would find two classes Project.
    mainapp/app/startup.cpp
    # A class of the import window holds a member of a type local to its file, which GCC lets pass only
    # in the file being compiled (-Wsubobject-linkage).
    mainapp/fieldimport/ui/importwindow.cpp
    # X11's macros (None, Bool, Status) would rename Qt's enumerators in the sources after them.
    viewer/ui/lockkeys.cpp
    viewer/ui/tests/xkeyboard.cpp
    # The replaced operator new and delete: inlined into the tests beside them, GCC takes the
    # replacement's free() for a mismatch with new.
    engine/config/failing_allocation_test.cpp
    # The block solver's explicit instantiations take longer than the rest of their library: alone,
    # they compile beside it.
    engine/solver/blockpcg.cpp)

# Sources compiled without the precompiled header, and on their own: with it, GCC 12 takes a string
# concatenation of theirs for a write out of bounds (-Warray-bounds), which it does not when it reads
# the same headers as text.
set(QUARVO_PCH_NONE
    bench/accuracy_bench.cpp
    bench/forward_bench.cpp
    bench/mesh_bench.cpp
    mainapp/fieldimport/ui/bindialog.cpp
    mainapp/mesh/damagedfiles_test.cpp
    mainapp/project/writers.cpp)

# A renamed or removed file would drop out of these lists without a word: each path must name a file.
foreach(_path IN LISTS QUARVO_UNITY_ALONE QUARVO_PCH_NONE)
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${_path} OR IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${_path})
    message(FATAL_ERROR "cmake/QuarvoBuildSpeed.cmake lists ${_path}, which names no file of the repository")
  endif()
endforeach()

include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUARVO_HAVE_LLD)
if(QUARVO_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# The headers that most sources include, by kind of target. Headers whose meaning depends on a
# target's own definitions stay out: QtTest reads QT_WIDGETS_LIB, QT_GUI_LIB and QT_NETWORK_LIB, and
# VTK's module headers read the autoinit definitions that each VTK target gets, so VTK targets have
# none.
set(QUARVO_PCH_STD
    <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <new> <optional> <random>
    <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(QUARVO_PCH_GTEST <gtest/gtest.h>)
set(QUARVO_PCH_QT
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDir> <QFile> <QFileInfo> <QGridLayout>
    <QGroupBox> <QHBoxLayout> <QImage> <QLabel> <QLineEdit> <QListWidget> <QMouseEvent> <QPainter>
    <QPlainTextEdit> <QPushButton> <QRadioButton> <QScrollBar> <QString> <QTimer> <QToolButton>
    <QVBoxLayout> <QWidget>)

# The targets that make each kind's header once; the others reuse it. Their flags must be those of the
# reusing targets, so they are made here, under the same compile options, and link what those link.
function(quarvo_pch_host kind)
  set(_dir ${CMAKE_BINARY_DIR}/pch)
  file(MAKE_DIRECTORY ${_dir})
  set(_src ${_dir}/${kind}.cpp)
  if(NOT EXISTS ${_src})
    file(WRITE ${_src} "// The precompiled headers' own translation unit.\n")
  endif()
  if(kind MATCHES "^qt")
    find_package(Qt5 COMPONENTS Widgets REQUIRED)
  endif()
  add_library(quarvo_pch_${kind} OBJECT ${_src})
  set_target_properties(quarvo_pch_${kind} PROPERTIES UNITY_BUILD OFF)
  target_include_directories(quarvo_pch_${kind} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(quarvo_pch_${kind} PRIVATE Threads::Threads ${ARGN})
  target_precompile_headers(quarvo_pch_${kind} PRIVATE ${QUARVO_PCH_${kind}_HEADERS})
endfunction()

# Every imported target whose compile flags reach `target`: its own links, then the public links of
# the suite's libraries below it (a static library's private links only reach the link line).
function(quarvo_compile_links target out)
  set(_seen)
  set(_imported)
  get_target_property(_todo ${target} LINK_LIBRARIES)
  if(NOT _todo)
    set(_todo)
  endif()
  while(_todo)
    list(POP_FRONT _todo _item)
    if(_item IN_LIST _seen OR _item MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    list(APPEND _seen ${_item})
    # Imported targets are seen by name: those found in a subfolder are not visible from here.
    if(_item MATCHES "::")
      list(APPEND _imported ${_item})
    elseif(TARGET ${_item})
      get_target_property(_next ${_item} INTERFACE_LINK_LIBRARIES)
      if(_next)
        list(APPEND _todo ${_next})
      endif()
    endif()
  endwhile()
  set(${out} ${_imported} PARENT_SCOPE)
endfunction()

function(quarvo_collect_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    quarvo_collect_targets(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# A target of one source gains nothing from a batch.
function(quarvo_unity_batches target)
  if(NOT QUARVO_UNITY_BUILD)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  set(_compiled)
  foreach(_source ${_sources})
    if(_source MATCHES "\\.cpp$")
      list(APPEND _compiled ${_source})
    endif()
  endforeach()
  list(LENGTH _compiled _count)
  if(_count LESS 2)
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    return()
  endif()
endfunction()

# The sources of `target` in QUARVO_UNITY_ALONE and QUARVO_PCH_NONE.
function(quarvo_source_exceptions target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  foreach(_source ${_sources})
    get_filename_component(_path ${_source} ABSOLUTE BASE_DIR ${_dir})
    file(RELATIVE_PATH _relative ${PROJECT_SOURCE_DIR} ${_path})
    if(_relative IN_LIST QUARVO_PCH_NONE)
      set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON
                                  SKIP_PRECOMPILE_HEADERS ON)
    elseif(_relative IN_LIST QUARVO_UNITY_ALONE)
      set_source_files_properties(${_path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# Sets up every compiled target of the suite: its batches, and the shared header of its kind. Called
# once, at the end of the top-level list, when all targets and their links are known.
function(quarvo_speed_up_targets)
  set(QUARVO_PCH_plain_HEADERS ${QUARVO_PCH_STD})
  set(QUARVO_PCH_tests_HEADERS ${QUARVO_PCH_STD} ${QUARVO_PCH_GTEST})
  set(QUARVO_PCH_qt_HEADERS ${QUARVO_PCH_STD} ${QUARVO_PCH_QT})
  set(QUARVO_PCH_qttests_HEADERS ${QUARVO_PCH_STD} ${QUARVO_PCH_QT} ${QUARVO_PCH_GTEST})

  quarvo_collect_targets(${PROJECT_SOURCE_DIR} _targets)
  set(_hosts)
  foreach(_target ${_targets})
    get_target_property(_type ${_target} TYPE)
    if(NOT _type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR _target MATCHES "^quarvo_pch_")
      continue()
    endif()
    quarvo_unity_batches(${_target})
    quarvo_source_exceptions(${_target})
    quarvo_compile_links(${_target} _links)
    set(_qt OFF)
    set(_vtk OFF)
    set(_gtest OFF)
    foreach(_link ${_links})
      if(_link MATCHES "^Qt5::")
        set(_qt ON)
      elseif(_link MATCHES "^VTK::")
        set(_vtk ON)
      elseif(_link MATCHES "^GTest::")
        set(_gtest ON)
      endif()
    endforeach()
    get_target_property(_unity ${_target} UNITY_BUILD)
    if(_gtest AND _unity)
      # A test fixture in an anonymous namespace is the base of its tests' classes; GCC lets that pass
      # only in the file being compiled, not in the sources that a batch includes.
      target_compile_options(${_target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(_vtk OR NOT QUARVO_PRECOMPILED_HEADERS)
      continue()
    endif()
    if(_qt AND _gtest)
      set(_kind qttests)
    elseif(_qt)
      set(_kind qt)
    elseif(_gtest)
      set(_kind tests)
    else()
      set(_kind plain)
    endif()
    if(NOT _kind IN_LIST _hosts)
      list(APPEND _hosts ${_kind})
      if(_kind STREQUAL "qttests")
        quarvo_pch_host(${_kind} Qt5::Widgets GTest::gtest)
      elseif(_kind STREQUAL "qt")
        quarvo_pch_host(${_kind} Qt5::Widgets)
      elseif(_kind STREQUAL "tests")
        quarvo_pch_host(${_kind} GTest::gtest)
      else()
        quarvo_pch_host(${_kind})
      endif()
    endif()
    target_precompile_headers(${_target} REUSE_FROM quarvo_pch_${_kind})
  endforeach()
endfunction()
