#pragma once

#include <QString>

namespace testsupport {

// The previous version's tables in `folder` holding `rows` old agreements numbered 1001, 1002,
// ... (the agreement number the same as the invoice number), each of a person customer of its own (with a tax number) and one parcel: what the
// benchmark and the crash test of that import read.
void writeOldAgreements(const QString &folder, int rows);

}  // namespace testsupport
