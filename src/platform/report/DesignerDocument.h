#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

#include "report/ReportTemplate.h"

class QUndoStack;

namespace report {

// An object of the designer's current page by its band and its place in the band.
struct ObjectRef {
    int band = -1;
    int object = -1;
    bool operator==(const ObjectRef &) const = default;
};

// What the designer edits: one template, the page shown, the selection, and the undo history of
// every change. Each change replaces the whole template with an edited copy, so undo and redo
// restore exactly what was there (templates are small; pictures' bytes are shared, not copied).
class DesignerDocument : public QObject {
    Q_OBJECT
public:
    enum class Align { Left, Right, Top, Bottom, HorizontalCentre, VerticalCentre, SameWidth, SameHeight, ToGrid };

    explicit DesignerDocument(QObject *parent = nullptr);
    ~DesignerDocument() override;

    // A template without a page gets an empty A4 portrait page with 10 mm margins. Clears the
    // history; the document counts as unchanged.
    void reset(const ReportTemplate &reportTemplate, const QString &fileName);
    // Reads the file (throws ReportError); a file that does not exist gives a new template.
    void load(const QString &fileName);
    // Writes the file atomically (throws ReportError). A template that would not read back (a data
    // band without its data set) is refused before anything is written.
    void save(const QString &fileName);

    const ReportTemplate &reportTemplate() const { return m_template; }
    QString fileName() const { return m_fileName; }
    // The folder pictures named by file are found in: the template's own.
    QString folder() const;
    bool isModified() const;
    QUndoStack *undoStack() const { return m_undo; }

    int pageIndex() const { return m_page; }
    void setPageIndex(int index);
    const PageTemplate &page() const { return m_template.pages[m_page]; }
    const Band &band(int index) const { return page().bands[index]; }
    const ReportObject &object(const ObjectRef &ref) const { return page().bands[ref.band].objects[ref.object]; }

    // Selection: objects (one or several), or else one band, or else nothing (the page).
    const QList<ObjectRef> &selectedObjects() const { return m_objects; }
    int selectedBand() const { return m_band; }
    void selectBand(int band);
    void selectObjects(const QList<ObjectRef> &objects);
    void toggleObject(const ObjectRef &ref);
    void clearSelection();

    // Every change is one step of the history. `edit` changes a copy of the template; a change
    // that throws (ReportError for a value the format refuses) leaves the document as it was.
    void edit(const QString &description, const std::function<void(ReportTemplate &)> &edit);
    // The same, leaving the band and objects given selected (also when the step is redone).
    void editSelecting(const QString &description, const std::function<void(ReportTemplate &)> &edit, int band,
                       const QList<ObjectRef> &objects);

    // The band's place among the bands is chosen as on paper: after the selected band of the same
    // kind of section, otherwise after the last band that prints above it.
    // A group header groups by `condition` (one group when it is empty).
    int addBand(BandType type, const QString &dataSet = {}, const QString &condition = {});
    void removeBand(int band);
    void moveBand(int band, int delta);
    void setBandHeight(int band, double height);

    ObjectRef addObject(int band, ObjectType type, const QPointF &position, const QString &text = {});
    // Moves the selected objects; with `toBand` (another band than the first object's) they go
    // over into that band, keeping their place on the page.
    void moveSelection(double dx, double dy, int toBand = -1);
    void setObjectGeometry(const ObjectRef &ref, const QRectF &geometry);
    void deleteSelection();
    void alignSelection(Align how, double grid);
    void setObjectText(const ObjectRef &ref, const QString &text);

    // Properties are the attributes of the file format (docs/report-templates.md), checked as the
    // format checks them; the name must be unique and usable in a script. A property of several
    // selected objects is set on every one that has it. Throws ReportError with the reason.
    ElementAttributes selectionAttributes() const;
    QString selectionContent() const;   // the text of the object shown in the inspector
    void setSelectionAttribute(const QString &name, const QString &value);

    void setVariables(const QList<ReportVariable> &variables);
    void setScript(const QString &script);

    // A name that no band or object of the template uses yet: prefix + number.
    QString uniqueName(const QString &prefix) const;

Q_SIGNALS:
    // The template changed (an edit, undo, redo, reset).
    void changed();
    void selectionChanged();

private:
    friend class DesignerCommand;
    struct State {
        ReportTemplate reportTemplate;
        int page = 0;
        int band = -1;
        QList<ObjectRef> objects;
    };
    State state() const;
    void restore(const State &state);
    void checkName(const QString &name, const QString &own) const;
    void validateSelection();

    ReportTemplate m_template;
    QString m_fileName;
    int m_page = 0;
    int m_band = -1;
    QList<ObjectRef> m_objects;
    QUndoStack *m_undo = nullptr;
};

}  // namespace report
