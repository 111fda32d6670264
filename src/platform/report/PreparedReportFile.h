#pragma once

#include <QString>

#include "report/PreparedReport.h"

namespace report {

// A prepared report kept in a file of its own ("*.tvp"), so that it can be shown and printed
// again later exactly as it was prepared, without the data it came from.

// The file dialogs' filter and suffix of such files.
QString preparedReportFilter();
QString preparedReportSuffix();

// Writes the pages whole or not at all (an existing file is then left as it was); throws
// ReportError naming the file when it cannot be written.
void savePreparedReport(const PreparedReport &report, const QString &fileName);

// Reads a file written by savePreparedReport. A file that is missing, unreadable, cut short or of
// another kind throws ReportError naming the file; nothing of it is returned then.
PreparedReport loadPreparedReport(const QString &fileName);

}  // namespace report
