#include "app/dialogs/DataExchange.h"

#include "platform/MessageBox.h"
#include "ui/CommonUi.h"

#include <QLineEdit>
#include <QLocale>
#include <QVariant>
#include <cmath>

namespace dde {

namespace {

// A field refused: the message, then the field gets the focus with its text selected.
void Refuse(QLineEdit* pEdit, const QString& text)
{
    AfxMessageBox(text.toStdString(), MB_OK | MB_ICONEXCLAMATION);
    pEdit->setFocus();
    pEdit->selectAll();
}

// A field keeps the exact value it was given with the text it showed for it: read back while that
// text stands, the field gives the value itself, not its rounded text.
constexpr const char* kShownTextProperty = "marvoletShownText";
constexpr const char* kShownValueProperty = "marvoletShownValue";

void ShowText(QLineEdit* pEdit, const QString& text, double value)
{
    pEdit->setText(text);
    pEdit->setProperty(kShownTextProperty, text);
    pEdit->setProperty(kShownValueProperty, value);
    // A long number is read from its start.
    pEdit->setCursorPosition(0);
}

BOOL ReadNumber(QLineEdit* pEdit, double dMin, double dMax, double& dValue, const QString& minText,
                const QString& maxText)
{
    const QVariant shown = pEdit->property(kShownTextProperty);
    if (shown.isValid() && shown.toString() == pEdit->text()) {
        const double exact = pEdit->property(kShownValueProperty).toDouble();
        if (std::isfinite(exact) && exact >= dMin && exact <= dMax) {
            dValue = exact;
            return TRUE;
        }
    }
    const std::string text = pEdit->text().trimmed().toStdString();
    // A plain decimal number, the whole field: no hexadecimal form, nothing after it.
    const bool plain = !text.empty() && text.find_first_not_of("0123456789+-.eE") == std::string::npos;
    size_t used = 0;
    const double v = plain ? ParseReal(text, &used) : 0.0;
    const bool ok = plain && used == text.size();
    if (!ok || !std::isfinite(v)) {
        Refuse(pEdit, QString::fromUtf8(kNumberText));
        return FALSE;
    }
    if (!(v >= dMin && v <= dMax)) {
        Refuse(pEdit, QString::fromUtf8(kNumberRangeText).arg(minText, maxText));
        return FALSE;
    }
    dValue = v;
    return TRUE;
}

}  // namespace

QString RealText(double v) { return QString::fromStdString(FormatC("%.15g", v)); }

QString FieldText(double v) { return QString::fromStdString(FormatC("%.6g", v)); }

QString FloatText(float v) { return QString::fromStdString(FormatC("%.6g", double(v))); }

BOOL ReadInt(QWidget*, QLineEdit* pEdit, int nMin, int nMax, int& nValue)
{
    bool ok = false;
    const int v = QLocale::c().toInt(pEdit->text().trimmed(), &ok);
    if (!ok) {
        Refuse(pEdit, QString::fromUtf8(kIntegerText));
        return FALSE;
    }
    if (v < nMin || v > nMax) {
        Refuse(pEdit, QString::fromUtf8(kIntegerRangeText).arg(nMin).arg(nMax));
        return FALSE;
    }
    nValue = v;
    return TRUE;
}

BOOL ReadReal(QWidget*, QLineEdit* pEdit, double dMin, double dMax, double& dValue)
{
    return ReadNumber(pEdit, dMin, dMax, dValue, RealText(dMin), RealText(dMax));
}

BOOL ReadFloat(QWidget*, QLineEdit* pEdit, double dMin, double dMax, float& fValue)
{
    double v = 0.0;
    if (!ReadNumber(pEdit, dMin, dMax, v, FloatText(float(dMin)), FloatText(float(dMax))))
        return FALSE;
    fValue = float(v);
    return TRUE;
}

void ShowInt(QLineEdit* pEdit, int nValue)
{
    pEdit->setText(QString::number(nValue));
    pEdit->setCursorPosition(0);
}
void ShowReal(QLineEdit* pEdit, double dValue) { ShowText(pEdit, FieldText(dValue), dValue); }
void ShowFloat(QLineEdit* pEdit, float fValue) { ShowText(pEdit, FloatText(fValue), double(fValue)); }

}  // namespace dde
