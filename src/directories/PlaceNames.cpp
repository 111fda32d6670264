/*
 * A header of four read-only lines for the names a KOATUU code stands for. showCode has
 * TDM2::DecodeKuatu fill the module's AreaName, RegionName, AdviceName and PlaceName and then
 * copies them into the lines, so the decoding must come before those four are read.
 */
#include "directories/PlaceNames.h"

#include <QFormLayout>
#include <QLineEdit>

#include "data/references/ReferenceModule.h"

PlaceNames::PlaceNames(QWidget *parent) : QWidget(parent)
{
    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    const QString captions[] = {QStringLiteral("Область"), QStringLiteral("Район"), QStringLiteral("Рада"),
                                QStringLiteral("Нас.пункт")};
    for (int i = 0; i < 4; ++i) {
        m_names[i] = new QLineEdit(this);
        m_names[i]->setReadOnly(true);
        m_names[i]->setFocusPolicy(Qt::ClickFocus);
        form->addRow(captions[i], m_names[i]);
    }
}

void PlaceNames::showCode(const QString &code)
{
    TDM2 *dm = DM2();
    dm->DecodeKuatu(code, 0);
    m_names[0]->setText(dm->AreaName);
    m_names[1]->setText(dm->RegionName);
    m_names[2]->setText(dm->AdviceName);
    m_names[3]->setText(dm->PlaceName);
}
