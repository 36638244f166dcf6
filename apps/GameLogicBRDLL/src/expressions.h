// The expression table of "resource\expression.ini".
#pragma once

#include <string>
#include <vector>

struct ExpressionEntry {
    std::wstring name;
    int loops = 0;
    bool hasCells = false;  // rows, columns and frames given
    int rows = 0, columns = 0, frames = 0;
};

// Read once when the scene starts (a file relative to the current folder).
void LoadExpressionTable(const wchar_t* file = L"resource\\expression.ini");
const std::vector<ExpressionEntry>& ExpressionTable();
// "rows,columns,frames" (the integer after the first comma is the columns,
// the one after the last comma the frames); false for an empty value.
bool ParseRowCol(const std::wstring& value, ExpressionEntry& entry);
