/*
 * Maps a template's bar code type name to a zint symbology and checks EAN lengths itself. zint
 * then encodes the data in vector form, and the bars and text labels are copied into a
 * BarcodeShape in zint's units. Every failure leaves as a ReportError. The zint symbol is owned by
 * a unique_ptr whose deleter frees it on every path.
 */
#include "Barcode.h"

#include <zint.h>

#include <memory>

#include "report/ReportError.h"

namespace report {

namespace {

struct BarcodeType {
    const char *name;
    int symbology;
};

// Both EAN names share zint's one EAN symbology, which picks the variant from the number of
// digits. The length checks in encodeBarcode are what keep the two names apart.
const BarcodeType kTypes[] = {
    {"EAN13", BARCODE_EANX},
    {"EAN8", BARCODE_EANX},
    {"Code128", BARCODE_CODE128},
    {"Code39", BARCODE_CODE39},
};

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { ZBarcode_Delete(s); }
};

// True only for a non-empty text of ASCII digits; "" gives false.
bool allDigits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

}  // namespace

QStringList barcodeTypes()
{
    QStringList out;
    for (const BarcodeType &t : kTypes)
        out << QString::fromLatin1(t.name);
    return out;
}

std::shared_ptr<BarcodeShape> encodeBarcode(const QString &type, const QString &data, bool showText)
{
    const BarcodeType *found = nullptr;
    // The match ignores letter case, so "ean13" finds "EAN13".
    for (const BarcodeType &t : kTypes)
        if (type.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            found = &t;
    if (!found)
        throw ReportError(QStringLiteral("Невідомий тип штрих-коду \"%1\"").arg(type));
    // zint makes EAN-8, EAN-5 or EAN-2 of shorter numbers; a template that asks for EAN-13 must
    // get one or an error.
    const QString name = QString::fromLatin1(found->name);
    // 12 digits leave the check digit to zint, while 13 include it. For example, "12345678" is
    // refused here even though zint would make an EAN-8 of it.
    if (name == QLatin1String("EAN13") && !(allDigits(data) && (data.size() == 12 || data.size() == 13)))
        throw ReportError(QStringLiteral("EAN-13: потрібно 12 або 13 цифр, а не \"%1\"").arg(data));
    if (name == QLatin1String("EAN8") && !(allDigits(data) && (data.size() == 7 || data.size() == 8)))
        throw ReportError(QStringLiteral("EAN-8: потрібно 7 або 8 цифр, а не \"%1\"").arg(data));

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw ReportError(QStringLiteral("Штрих-код: бракує пам'яті"));
    symbol->symbology = found->symbology;
    // The data is passed as UTF-8 in zint's Unicode input mode.
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // Return codes below ZINT_ERROR are warnings and still give a symbol. On an error, errtxt
    // holds zint's message.
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw ReportError(QStringLiteral("Штрих-код \"%1\": %2").arg(data, QString::fromUtf8(symbol->errtxt)));

    auto shape = std::make_shared<BarcodeShape>();
    // Sizes and positions stay in zint's vector units.
    shape->size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        shape->bars << QRectF(r->x, r->y, r->width, r->height);
    for (const zint_vector_string *s = symbol->vector->strings; s; s = s->next) {
        BarcodeShape::Label label;
        label.position = QPointF(s->x, s->y);
        label.fontSize = s->fsize;
        label.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text));
        // zint's halign 1 and 2 map to left and right; any other value, 0 included, is centred.
        label.alignment = s->halign == 1 ? Qt::AlignLeft : s->halign == 2 ? Qt::AlignRight : Qt::AlignHCenter;
        shape->labels << label;
    }
    shape->text = QString::fromUtf8(reinterpret_cast<const char *>(symbol->text));
    return shape;
}

}  // namespace report
