#pragma once
// The layout tables as written down: one column per distinct layout (its data versions and record
// length), one row per field with its offset in each column. PastelLayouts.cpp resolves them.
#include "ledger_pastel/core/PastelLayouts.h"

#include <vector>

namespace pastel::detail {

struct VersionRange {
    int from, to;
};
struct Column {
    std::vector<VersionRange> versions;
    int length;
};
// An offset, with the width when it differs from the row's; {} where the layout has no such field.
struct Cell {
    int offset = -1;
    int width = 0;
};
struct Row {
    const char* name;
    FieldType type;
    int width;
    std::vector<Cell> cells;
};
struct LayoutTable {
    const char* fileName;
    std::vector<Column> columns;
    std::vector<Row> rows;
    bool complete = true;      // every byte of the record belongs to a field
    int otherVersionsColumn = -1; // the column that also serves versions outside the list
};

const std::vector<LayoutTable>& LayoutTables();

} // namespace pastel::detail
