/*
 * Splits tabbed text into lines of cells, gathers lines until an empty one or the end of the text,
 * and has Emit write each such block with widths of its own.
 */
#include "TextColumns.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace korvane {

namespace {

using Line = std::vector<std::string>;

// Goes through the block twice, since no line can be padded before the widest cell of each column
// is known. Lines may have different numbers of cells.
void Emit(const std::vector<Line>& block, std::string& out) {
    std::vector<std::size_t> widths;
    for (const Line& line : block) {
        widths.resize(std::max(widths.size(), line.size()));
        for (std::size_t column = 0; column < line.size(); ++column) {
            widths[column] = std::max(widths[column], line[column].size());
        }
    }
    for (const Line& line : block) {
        std::string text;
        for (std::size_t column = 0; column < line.size(); ++column) {
            text += line[column];
            if (column + 1 < line.size()) {
                // With a widest cell of 4, "ab" gets 4 - 2 + 2 = 4 spaces. The last cell of a line
                // gets none, so no padding trails.
                text.append(widths[column] - line[column].size() + 2, ' ');
            }
        }
        out += text + "\n";
    }
}

}  // namespace

std::string AlignColumns(const std::string& tabbed) {
    std::string out;
    std::vector<Line> block;
    std::istringstream in(tabbed);
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) {
            // An empty block writes nothing, so several empty lines in a row stay as they are.
            Emit(block, out);
            block.clear();
            out += "\n";
            continue;
        }
        Line line;
        std::size_t start = 0;
        for (std::size_t tab = text.find('\t'); tab != std::string::npos;
             tab = text.find('\t', start)) {
            line.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        // The rest after the last tab is a cell too, even when empty.
        line.push_back(text.substr(start));
        block.push_back(std::move(line));
    }
    // The last block has no empty line after it to write it out.
    Emit(block, out);
    return out;
}

}  // namespace korvane
