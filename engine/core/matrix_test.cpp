/*
 * Tests for the matrices, the container lists and the text table, mostly through small shapes
 * whose contents can be worked out by hand. Many of them grow a container column by column first,
 * because that is what leaves spare slots between rows, and then read it through indexes, rows,
 * copies or flat storage, which must not show those slots. One test drives a matrix through random
 * operations beside a simple model, and another bounds the time of repeated appends.
 */
#include "engine/core/matrix.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/testsupport/cpuclock.h"

namespace {

// Gives 2 columns x 4 rows, stored as 1, 5, 2, 6, 3, 7, 4, 8. EXPECT is needed here, since the
// ASSERT macros return without a value and so only compile in void functions.
IndexMatrix quadrupoles() {
    IndexMatrix m;
    EXPECT_TRUE(m.appendColumn(IndexVector{1, 2, 3, 4}));
    EXPECT_TRUE(m.appendColumn(IndexVector{5, 6, 7, 8}));
    return m;
}

TEST(MatrixGrowth, AppendColumnBuildsQuadrupoleMatrix) {
    IndexMatrix m;
    // A matrix without data takes its row count from the first vector, so later columns need at
    // least four values.
    EXPECT_TRUE(m.appendColumn(IndexVector{1, 2, 3, 4}));
    EXPECT_EQ(m.columns(), 1u);
    EXPECT_EQ(m.rows(), 4u);
    EXPECT_TRUE(m.appendColumn(IndexVector{5, 6, 7, 8, 99})); // the extra value is ignored
    EXPECT_EQ(m.columns(), 2u);
    EXPECT_EQ(m.rows(), 4u);
    EXPECT_EQ(m.column(1), (IndexVector{5, 6, 7, 8}));
    EXPECT_EQ(m.row(0), (IndexVector{1, 5}));
    EXPECT_EQ(m.flatten(), (IndexVector{1, 5, 2, 6, 3, 7, 4, 8}));
    EXPECT_EQ(m[3], 6); // storage order: row 1, column 1
    EXPECT_EQ(m(3, 0), 4);
}

TEST(MatrixGrowth, ShortVectorsAreRefusedAndLeaveTheMatrixAlone) {
    IndexMatrix m = quadrupoles();
    // Each call offers one too few or worse: 3 values for 4 rows, 1 value for 2 columns, then a
    // block of 3 rows for 4. Lengths are checked before storage is touched, hence the equality at
    // the end.
    EXPECT_FALSE(m.appendColumn(IndexVector{9, 9, 9}));
    EXPECT_FALSE(m.appendRow(IndexVector{9}));
    IndexMatrix narrow;
    ASSERT_TRUE(narrow.allocate(1, 3));
    EXPECT_FALSE(m.appendColumns(narrow));
    EXPECT_EQ(m, quadrupoles());
}

TEST(MatrixGrowth, AppendRowAndAppendColumns) {
    IndexMatrix m;
    EXPECT_TRUE(m.appendRow(IndexVector{1, 2}));
    EXPECT_EQ(m.columns(), 2u);
    EXPECT_EQ(m.rows(), 1u);
    EXPECT_TRUE(m.appendRow(IndexVector{3, 4}));
    EXPECT_EQ(m.flatten(), (IndexVector{1, 2, 3, 4}));

    IndexMatrix empty;
    EXPECT_TRUE(empty.appendColumns(m)); // a matrix without data becomes a copy
    EXPECT_EQ(empty, m);

    // Source and target are the same object here, so appendColumns works from a copy; otherwise it
    // would read rows while widening them.
    EXPECT_TRUE(m.appendColumns(m)); // its own columns once more
    EXPECT_EQ(m.flatten(), (IndexVector{1, 2, 1, 2, 3, 4, 3, 4}));

    IndexMatrix tall;
    ASSERT_TRUE(tall.allocate(1, 3));
    tall.fill(7);
    EXPECT_TRUE(m.appendColumns(tall)); // rows beyond this matrix's rows are not taken
    EXPECT_EQ(m.row(1), (IndexVector{3, 4, 3, 4, 7}));

    DoubleMatrix d;
    EXPECT_TRUE(d.appendColumn(DoubleVector{1.5}));
    // A block with no columns is accepted before the row counts are compared, so its 0 rows
    // against 1 do not matter.
    EXPECT_TRUE(d.appendColumns(DoubleMatrix()));
    EXPECT_EQ(d.columns(), 1u);
}

// The stride grows by about half each time, from 1 through 2, 4, 7 and 11 up to 207380, so 200000
// appends move the rows only 28 times.
TEST(MatrixGrowth, AppendingManyColumnsIsLinear) {
    IndexMatrix m;
    const std::size_t n = 200000;
    double start = processCpuSeconds();
    IndexVector column{0, 0, 0, -1};
    for (std::size_t i = 0; i < n; ++i) {
        auto k = static_cast<std::int64_t>(i);
        column[0] = k;
        column[1] = k + 1;
        column[2] = k + 2;
        ASSERT_TRUE(m.appendColumn(column));
    }
    double seconds = processCpuSeconds() - start;
    EXPECT_LT(seconds, 10.0); // quadratic growth would take minutes; sanitizer builds are slow
    ASSERT_EQ(m.columns(), n);
    ASSERT_EQ(m.rows(), 4u);
    EXPECT_EQ(m(2, n - 1), static_cast<std::int64_t>(n + 1));
    // Spare slots are still present, so this index is translated: with a stride of 207380, element
    // n + 5 sits in slot 207385. Row 1 holds k + 1, which gives 6.
    EXPECT_EQ(m[n + 5], 6); // row 1, column 5
    // data() drops the spare slots, so from here row r starts at exactly r * n. Index 2n - 1 is
    // the end of row 1, with value (n - 1) + 1.
    const std::int64_t *flat = m.data();
    EXPECT_EQ(flat[3 * n + 7], -1);
    EXPECT_EQ(flat[n + n - 1], static_cast<std::int64_t>(n));
}

// Mixed growth, reshaping and reading checked against a plain row-major model after every step.
TEST(MatrixGrowth, MixedOperationsMatchAPlainRowMajorModel) {
    // v holds exactly cols x rows values and no spare slots, so c + r * cols is a direct index
    // into it.
    struct Model {
        std::vector<double> v;
        std::size_t cols = 0, rows = 0;
    } model;
    DoubleMatrix m;
    // The fixed seed yields the same sequence on each run, so a step number printed by a failure
    // can be reproduced.
    std::mt19937 rng(12345);
    // Counting up gives each appended element its own value, so one that lands in the wrong place
    // shows up.
    double next = 0;
    for (int step = 0; step < 300; ++step) {
        int op = static_cast<int>(rng() % 10);
        // Only a column can start an empty model; the overwrite case would otherwise take a
        // remainder by zero.
        if (model.rows == 0 || model.cols == 0)
            op = 0;
        if (op <= 5) { // appendColumn
            std::size_t rows = model.rows ? model.rows : 3;
            DoubleVector col;
            for (std::size_t r = 0; r < rows; ++r)
                col.append(next++);
            ASSERT_TRUE(m.appendColumn(col));
            // A new column adds one value to the end of every row, which shifts all later rows, so
            // the model is rebuilt instead of extended.
            std::vector<double> grown;
            for (std::size_t r = 0; r < rows; ++r) {
                for (std::size_t c = 0; c < model.cols; ++c)
                    grown.push_back(model.v[c + r * model.cols]);
                grown.push_back(col[r]);
            }
            model.v = grown;
            model.rows = rows;
            ++model.cols;
        } else if (op == 6) { // appendRow
            DoubleVector row;
            for (std::size_t c = 0; c < model.cols; ++c)
                row.append(next++);
            ASSERT_TRUE(m.appendRow(row));
            // In row-major order a new row simply follows the old values. The matrix has to put it
            // after any spare slots of the row before.
            model.v.insert(model.v.end(), row.begin(), row.end());
            ++model.rows;
        } else if (op == 7) { // appendColumns of a two-column block
            DoubleMatrix block;
            ASSERT_TRUE(block.allocate(2, model.rows));
            for (std::size_t i = 0; i < block.count(); ++i)
                block[i] = next++;
            ASSERT_TRUE(m.appendColumns(block));
            std::vector<double> grown;
            for (std::size_t r = 0; r < model.rows; ++r) {
                for (std::size_t c = 0; c < model.cols; ++c)
                    grown.push_back(model.v[c + r * model.cols]);
                grown.push_back(block(r, 0));
                grown.push_back(block(r, 1));
            }
            model.v = grown;
            model.cols += 2;
        } else if (op == 8) { // swap the dimensions: same element count, storage order kept
            // This is no transpose: rows and columns trade places but the values keep their
            // sequence, so model.v stays as it is. The call must come before the swap because it
            // passes the old counts crosswise.
            ASSERT_TRUE(m.allocate(model.rows, model.cols));
            std::swap(model.cols, model.rows);
        } else { // overwrite one element through its storage index
            std::size_t i = rng() % model.v.size();
            m[i] = -1.0 * static_cast<double>(i);
            model.v[i] = -1.0 * static_cast<double>(i);
        }
        ASSERT_EQ(m.columns(), model.cols) << "step " << step;
        ASSERT_EQ(m.rows(), model.rows) << "step " << step;
        ASSERT_EQ(m.flatten().items(), model.v) << "step " << step;
        // flatten() copies whole rows, whereas operator[] translates each index, so the index path
        // gets its own check on every seventh element.
        for (std::size_t i = 0; i < model.v.size(); i += 7)
            ASSERT_EQ(m[i], model.v[i]);
    }
    // The copy is taken before data() is called on m, while m may still have spare slots that the
    // copy has to skip.
    std::vector<double> copied = DoubleMatrix(m).flatten().items();
    EXPECT_EQ(copied, model.v);
    EXPECT_EQ(std::vector<double>(m.data(), m.data() + m.count()), model.v);
}

TEST(MatrixShape, AllocateKeepsStorageOrderForAnUnchangedCount) {
    DoubleMatrix m;
    ASSERT_TRUE(m.allocate(2, 3));
    for (std::size_t i = 0; i < 6; ++i)
        m[i] = static_cast<double>(i + 1);
    ASSERT_TRUE(m.allocate(3, 2));
    EXPECT_EQ(m.row(0), (DoubleVector{1, 2, 3}));
    EXPECT_EQ(m.row(1), (DoubleVector{4, 5, 6}));

    // Storage order is 1, 5, 2, 6, 3, 7, 4, 8, so with four columns the second row starts at the
    // fifth value, 3.
    IndexMatrix grown = quadrupoles(); // grown column by column, then reshaped
    ASSERT_TRUE(grown.allocate(4, 2));
    EXPECT_EQ(grown.row(1), (IndexVector{3, 7, 4, 8}));

    // The product 2^80 does not fit a 64-bit size_t, so the call fails before asking for memory
    // and the old contents are cleared.
    EXPECT_FALSE(m.allocate(std::size_t(1) << 40, std::size_t(1) << 40));
    EXPECT_EQ(m.columns(), 0u);
    EXPECT_EQ(m.rows(), 0u);
}

TEST(MatrixShape, EmptinessAndShapeWithoutElements) {
    DoubleMatrix m;
    EXPECT_TRUE(m.isEmpty());
    // Zero elements equal the count of a new matrix, so allocate only records the shape: one
    // column is reported although there is no data.
    ASSERT_TRUE(m.allocate(1, 0));
    EXPECT_TRUE(m.isEmpty());
    EXPECT_FALSE(m.hasData());
    EXPECT_EQ(m.columns(), 1u);
    // appendColumn replaces a matrix without data.
    EXPECT_TRUE(m.appendColumn(DoubleVector{2, 3}));
    EXPECT_EQ(m.columns(), 1u);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_TRUE(m.hasData());
    m.clear();
    EXPECT_EQ(m.columns(), 0u);
    EXPECT_TRUE(m.isEmpty());
}

TEST(MatrixShape, CopyAssignAndMove) {
    IndexMatrix grown = quadrupoles();
    IndexMatrix copy = grown.copy();
    copy(0, 0) = 42;
    EXPECT_EQ(grown(0, 0), 1);

    IndexMatrix assigned;
    // The target starts with 25 elements, so assign has to replace both its storage and its shape
    // to hold the 8 values.
    ASSERT_TRUE(assigned.allocate(5, 5));
    EXPECT_TRUE(assigned.assign(grown));
    EXPECT_EQ(assigned, grown);

    IndexMatrix moved = std::move(grown);
    EXPECT_EQ(moved, quadrupoles());
    EXPECT_TRUE(grown.isEmpty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(grown.columns(), 0u);
    // A moved-from matrix is 0 x 0 and can be used again; this append makes it 1 x 1.
    EXPECT_TRUE(grown.appendColumn(IndexVector{1}));
}

TEST(MatrixRead, BlocksRowsAndColumnMajor) {
    IndexMatrix m = quadrupoles();
    // Both arguments are last indexes, not counts: column 0 only, and rows 0 and 1.
    IndexMatrix head = m.head(0, 1);
    EXPECT_EQ(head.columns(), 1u);
    EXPECT_EQ(head.rows(), 2u);
    EXPECT_EQ(head.flatten(), (IndexVector{1, 2}));
    IndexMatrix block = m.rowBlock(1, 2, 3);
    EXPECT_EQ(block.flatten(), (IndexVector{3, 7, 4, 8}));
    EXPECT_TRUE(m.rowBlock(1, 3, 2).isEmpty());

    DoubleMatrix d;
    // The columns are 1 to 4 and 5 to 8, so row 3 reads 4, 8.
    for (double c = 0; c < 2; ++c)
        d.appendColumn(DoubleVector{4 * c + 1, 4 * c + 2, 4 * c + 3, 4 * c + 4});
    EXPECT_EQ(d.toColumnMajor(), (DoubleVector{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(d.row(3), (DoubleVector{4, 8}));
    EXPECT_TRUE(d.row(4).isEmpty());
    EXPECT_TRUE(d.column(2).isEmpty());

    DoubleMatrix target;
    // copyValues never resizes; without this shape the common part would be 0 x 0 and nothing
    // would be copied.
    ASSERT_TRUE(target.allocate(2, 4));
    target.copyValues(d);
    EXPECT_EQ(target, d);
}

TEST(MatrixText, OneLinePerColumnWithTabAfterEveryValue) {
    DoubleMatrix m;
    m.appendColumn(DoubleVector{1, 0.5, -2});
    m.appendColumn(DoubleVector{1e-7, 3, 4});
    // Columns become lines, so the text looks transposed. The tab also follows the last value, and
    // the exponent has three digits.
    EXPECT_EQ(m.toText(), WString("1\t0.5\t-2\t\r\n1e-007\t3\t4\t\r\n"));

    DoubleMatrix noRows;
    ASSERT_TRUE(noRows.allocate(2, 0));
    // Each column ends its line even without values, so two columns give two bare line ends, while
    // no columns give no text.
    EXPECT_EQ(noRows.toText(), WString("\r\n\r\n"));
    DoubleMatrix noColumns;
    ASSERT_TRUE(noColumns.allocate(0, 3));
    EXPECT_EQ(noColumns.toText(), WString(""));
}

TEST(MatrixListTest, AllocateSliceSelectPrependAppend) {
    MatrixList list;
    DoubleMatrix a, b;
    a.appendColumn(DoubleVector{1});
    b.appendColumn(DoubleVector{2, 3});
    // The three insertions leave the list as b, a, b, which the slices and selections below rely
    // on.
    EXPECT_TRUE(list.prepend(a));
    EXPECT_EQ(list.count(), 1u);
    EXPECT_TRUE(list.append(b));
    EXPECT_TRUE(list.prepend(b));
    EXPECT_EQ(list[0], b);
    EXPECT_EQ(list[1], a);

    EXPECT_TRUE(list.slice(2, 1).isEmpty());
    MatrixList tail = list.slice(1, 2);
    ASSERT_EQ(tail.count(), 2u);
    EXPECT_EQ(tail[0], a);

    MatrixList picked = list.select(IndexVector{1, 1, 0});
    ASSERT_EQ(picked.count(), 3u);
    EXPECT_EQ(picked[1], a);
    EXPECT_EQ(picked[2], b);
    // One index outside the list empties the whole result; indexes are checked before anything is
    // copied.
    EXPECT_TRUE(list.select(IndexVector{5}).isEmpty());

    MatrixList copy;
    ASSERT_TRUE(copy.allocate(3));
    EXPECT_TRUE(copy[0].isEmpty());
    EXPECT_TRUE(copy.copyElements(list));
    EXPECT_EQ(copy[2], b);
    EXPECT_TRUE(copy.allocate(3)); // unchanged count keeps the matrices
    EXPECT_EQ(copy[2], b);
    // A different count discards every element, including index 0, which would have fitted.
    EXPECT_TRUE(copy.allocate(1));
    EXPECT_TRUE(copy[0].isEmpty());
    EXPECT_TRUE(copy.copyElements(MatrixList()));
    EXPECT_TRUE(copy.isEmpty());
    destroyMatrixList(list);
    EXPECT_EQ(list.count(), 0u);

    IndexVectorList vectors, other;
    ASSERT_TRUE(other.allocate(2));
    other[1] = IndexVector{4, 5};
    EXPECT_TRUE(vectors.copyElements(other));
    EXPECT_EQ(vectors[1], (IndexVector{4, 5}));
}

// The number of arguments decides whether a table takes the list: setColumn wants exactly one text
// per row, appendColumn at least one.
WStringList wordsOf(std::initializer_list<const char *> texts) {
    WStringList out;
    for (const char *t : texts)
        out.append(WString(t));
    return out;
}

TEST(StringTableTest, SetColumnChecksTheRowCount) {
    StringTable t;
    ASSERT_TRUE(t.allocate(2, 4));
    // The table has 2 columns and 4 rows, so three texts are refused here, and column 2 is refused
    // below despite its four texts.
    EXPECT_FALSE(t.setColumn(0, wordsOf({"a", "b", "c"})));
    EXPECT_TRUE(t.cell(0, 0).isEmpty());
    EXPECT_FALSE(t.setColumn(2, wordsOf({"a", "b", "c", "d"})));
    EXPECT_TRUE(t.setColumn(1, wordsOf({"a", "b", "c", "d"})));
    EXPECT_EQ(t.cell(3, 1), WString("d"));
    EXPECT_EQ(t.cells()[3], WString("b")); // cell (1, 1) in storage order
}

TEST(StringTableTest, AppendColumnGrowsLikeTheMatrices) {
    StringTable t;
    EXPECT_TRUE(t.appendColumn(wordsOf({"1", "x", "y"})));
    EXPECT_EQ(t.columns(), 1u);
    EXPECT_EQ(t.rows(), 3u);
    for (int i = 2; i <= 1000; ++i) {
        WString n = formatUnsigned(static_cast<std::uint64_t>(i));
        // The fourth text is beyond the three rows and is dropped. Row 0 then gets the column's
        // number, so cell (0, 499) holds 500.
        ASSERT_TRUE(t.appendColumn(wordsOf({"", "x", "y", "extra"})));
        t.cell(0, t.columns() - 1) = n;
    }
    EXPECT_FALSE(t.appendColumn(wordsOf({"too", "short"})));
    EXPECT_EQ(t.columns(), 1000u);
    EXPECT_EQ(t.cell(0, 499), WString("500"));
    WStringList last = t.column(999);
    ASSERT_EQ(last.count(), 3u);
    EXPECT_EQ(last[0], WString("1000"));
    EXPECT_EQ(last[2], WString("y"));

    // At 1000 columns the stride is 1064, so the copy has to read rows 1064 cells apart and store
    // them 1000 apart.
    StringTable copy = t;
    EXPECT_EQ(copy.cell(2, 999), WString("y"));
    // Dropping 64 spare cells from each of the 3 rows takes the list from 3192 to 3000, so row 1
    // begins at index 1000.
    const WStringList &cells = t.cells();
    ASSERT_EQ(cells.count(), 3000u);
    EXPECT_EQ(cells[999], WString("1000"));
    EXPECT_EQ(cells[1000], WString("x"));

    // An unchanged cell count keeps the cells in storage order.
    ASSERT_TRUE(t.allocate(3000, 1));
    EXPECT_EQ(t.cell(0, 1000), WString("x"));
    // Four cells instead of 3000 is a new count, so the old texts go and the cells start empty.
    ASSERT_TRUE(t.allocate(2, 2));
    EXPECT_TRUE(t.cell(1, 1).isEmpty());
    t.clear();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.columns(), 0u);
}

// ---- Numeric operations ----

TEST(MatrixArithmetic, ScalarOperationsKeepTheShape) {
    // The rows are 1, 3, 5 and 2, 4, 6, with a stride of 4 and so one spare slot each.
    DoubleMatrix m; // grown by columns, as the engine builds its tables
    m.appendColumn(DoubleVector{1, 2});
    m.appendColumn(DoubleVector{3, 4});
    m.appendColumn(DoubleVector{5, 6});
    DoubleMatrix shifted = DoubleMatrix::minus(m, 1);
    EXPECT_EQ(shifted.flatten(), (DoubleVector{0, 2, 4, 1, 3, 5}));
    // minus worked on its own copy, so m still holds 2, 4, 6 in row 1 and the sums are 12, 14, 16.
    DoubleMatrix raised = DoubleMatrix::scalarPlus(m, 10);
    EXPECT_EQ(raised.columns(), 3u);
    EXPECT_EQ(raised.row(1), (DoubleVector{12, 14, 16}));
    m.subtractInPlace(0.5);
    EXPECT_EQ(m.column(2), (DoubleVector{4.5, 5.5}));
}

} // namespace
