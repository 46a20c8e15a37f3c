#pragma once

#include <functional>
#include <memory>

class QIODevice;

// Puts a device between a writer and the file it writes (the file opened for an in-place
// change, or the copy written aside before it replaces the file). The writer then writes only
// through the returned device, which must be open; without a filter the file is written
// directly. Tests use it to make a write fail half way and look at what is left.
using WriteFilter = std::function<std::unique_ptr<QIODevice>(QIODevice &file)>;
