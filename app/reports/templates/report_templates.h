#pragma once

#include "formats/xls/xls_builder.h"

// The report templates the program ships, described cell by cell. The build writes
// them as .xls files that the program carries and puts into the data directory.
XlsBuilder FisaCalculTemplate();
XlsBuilder IncasTemplate();
XlsBuilder DatoriiTemplate();
XlsBuilder VechimeTemplate();
