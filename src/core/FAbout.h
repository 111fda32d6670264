#pragma once

#include <QFile>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/ui/MessageBoxes.h"

class QFrame;
class QLabel;
class QProgressBar;

// The start window: shown before anything else exists, it checks that the program can work in
// its working folder, writes the start log "tavo.log", unpacks the report templates when they
// are missing and, while the data modules open their tables, shows each name with a gauge.
// It lives until the message loop starts.
class TAbout : public QWidget {
    Q_OBJECT
public:
    // One failed start check: the box it shows.
    struct StartMessage {
        ui::Icon icon = ui::Icon::Warning;
        QString text;
    };

    explicit TAbout(QWidget *parent = nullptr);
    ~TAbout() override;

    QString WorkDir;
    QString Version = QStringLiteral("2.0.1.2");
    QString Edition = QStringLiteral("LT");
    bool StopStart = false;
    bool LogReady = false;
    // Open for appending from activation until the window is freed.
    QFile LogFile;

    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *LabelLoad = nullptr;
    QProgressBar *GreedLoad = nullptr;

    // The activation: start checks, log header, picture, templates archive. Runs once; the
    // program block calls it right after showing the window.
    void FormActivate();

    // One step of table opening: logs the name and shows it with the gauge advanced.
    // Throws std::runtime_error when the log should be written but cannot be.
    void ShowProgress(const QString &Name);

    QString ReadComputerName() const;
    // The engine's version as a 16-bit number; throws when the engine cannot answer.
    quint16 GetBdeVersion() const;

    // The boxes that the start checks show for this working folder, in order; empty when the
    // program may start. engineAnswered is the result of the engine check.
    static QList<StartMessage> startChecks(const QString &workDir, bool engineAnswered);
    // Ends the engine message.
    static constexpr const char *kDeveloperContact = "support@tavo.local";

    // The engine probe behind GetBdeVersion; tests replace it to simulate a missing engine.
    std::function<quint16()> engineProbe;

private:
    bool writeLogLine(const QString &line);
    void writeLogHeader(quint16 engineVersion);
    // False when the picture file exists but cannot be read (the error has been shown).
    bool loadPicture();
    void unpackTemplates();

    bool m_activated = false;
};
