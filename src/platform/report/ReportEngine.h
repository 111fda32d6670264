#pragma once

#include <QList>

#include <memory>

#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

namespace report {

class ScriptHost;

// One preparation of a template: lays its bands out on pages from the live data sets, with the
// report's script running beside it. Every data set a band runs over is back on its record
// afterwards (also after an error), and windows see none of the moves in between.
class ReportEngine {
public:
    ReportEngine(const ReportTemplate &reportTemplate, const QList<ReportVariable> &variables);
    ~ReportEngine();
    ReportEngine(const ReportEngine &) = delete;
    ReportEngine &operator=(const ReportEngine &) = delete;

    // Throws ReportError (a template naming what does not exist) or ScriptError.
    PreparedReport run();

    // The script of this run (for evaluating texts while it runs).
    ScriptHost &host();

    // Whether the watchdog stopped the run (an endless script, memory, the user's "stop"), and
    // why, in the user's words.
    bool stopped() const;
    QString stopMessage() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace report
