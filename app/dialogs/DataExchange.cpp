#include "app/dialogs/DataExchange.h"

#include "platform/MessageBox.h"
#include "ui/CommonUi.h"

#include <QLineEdit>
#include <QLocale>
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

BOOL ReadNumber(QLineEdit* pEdit, double dMin, double dMax, double& dValue, const QString& minText,
                const QString& maxText)
{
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

void ShowInt(QLineEdit* pEdit, int nValue) { pEdit->setText(QString::number(nValue)); }
void ShowReal(QLineEdit* pEdit, double dValue) { pEdit->setText(RealText(dValue)); }
void ShowFloat(QLineEdit* pEdit, float fValue) { pEdit->setText(FloatText(fValue)); }

}  // namespace dde
