#pragma once

#include "storage/data_source.h"

#include <QString>

// Creates every table of the data source that is missing, empty, and leaves the others alone;
// a penalty or inflation history created here is given the shipped rates.
void CreateMissingTables(const DataSource &dataDir);
