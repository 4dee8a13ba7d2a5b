// The selection bar: a highlight over the file names of the page shown, to tag files or to
// view one.
#pragma once

namespace browse {

enum class BarMode { Tag, View };

// Runs the bar over the entries of the page shown and leaves KeyReader.LastKey for the
// browser's key loop: "V" after a view (the page is drawn again), "T" otherwise.
void RunSelectionBar(BarMode mode);

}  // namespace browse
