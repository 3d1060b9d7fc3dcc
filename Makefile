# Quarvo: set-up, build, tests and demo on a Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
# CI builds treat a warning in our code as an error (the CI sets CI=true).
WERROR     ?= $(if $(CI),ON,OFF)
PACKAGES   := cmake g++ lld ninja-build libgtest-dev qtbase5-dev libvtk9-dev libvtk9-qt-dev xvfb xauth clang-tidy clang-format clang-tools
PREFIX     ?= /usr/local
BIN        := $(BUILD)/bin
ENGINE     := $(BIN)/QuarvoVRK64

.PHONY: all deps build install test test-asan naming local-names include-circles demo bench clean

all: build

# Installs only the Debian packages that are missing.
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -eq 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARVO_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# The seven programs together in $(PREFIX)/bin, where each finds the others.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every test, the include circles, then the tests of the engine and of the plain libraries (main program
# logic, platform models, viewer data file, converters' core, sequence designer's model) once more under
# AddressSanitizer and UndefinedBehaviorSanitizer, no Qt needed.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory include-circles
	$(MAKE) --no-print-directory test-asan

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUARVO_SANITIZE=ON -DQUARVO_ENGINE_ONLY=OFF \
	  -DQUARVO_LOGIC_ONLY=ON -DQUARVO_WERROR=$(WERROR)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The house naming check over the whole tree, the tests' own sources included.
naming: build
	NAMING_CHECK_JOBS=$(JOBS) .ci/naming-check $(BUILD) engine mainapp bench viewer sequencer converters platform

# The file-local names that two sources of one target share (a unity batch would see both).
local-names: build
	LOCAL_NAMES_JOBS=$(JOBS) .ci/local-names-check $(BUILD)

# The include circles between the tree's files: headers that reach themselves, units that need each other.
include-circles:
	.ci/include-circles

# Runs the example survey's command script in a scratch folder, then the viewer's script on its model
# under a virtual X server, which writes the picture results/model.bmp.
demo: build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo && cp -r examples/. $(BUILD)/demo/
	cd $(BUILD)/demo && $(CURDIR)/$(ENGINE) RUNSCRIPT demo.txt
	cd $(BUILD)/demo && xvfb-run -a $(CURDIR)/$(BIN)/QuarvoViewer demo_view.vsk && test -s results/model.bmp

bench: build
	$(BUILD)/bench/config_bench $(ENGINE)
	$(BUILD)/bench/mesh_bench $(ENGINE)
	$(BUILD)/bench/forward_bench $(ENGINE)
	$(BUILD)/bench/accuracy_bench $(ENGINE)
	@for b in $(BUILD)/bench/*/*_bench; do [ ! -x "$$b" ] || "$$b" || exit 1; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
