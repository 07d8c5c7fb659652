#pragma once

// The file pickers' detail columns (size, type, date) are as wide as what they show, so that
// no size reads "41....KiB", and the names take the rest of the width. Main thread only.

// From now on every file picker fits its columns as it opens; once per application.
void fitFilePickerColumns();
