// The data exchange of the dialogs and settings pages: reading a typed field into its member with
// the range check and the message of a refused field, and showing a member in its field. Fields
// are read and shown in the C locale. A field shows a real with 6 significant digits, from its
// start (the cursor at the first character); read back while its text is still the one shown, it
// gives the exact value it was shown for, so that a look at a page changes nothing. The range
// texts of a refusal give doubles with 15 significant digits, floats with 6. A refused field keeps
// its member, gets the focus and has its text selected.
#pragma once

#include "common/WinTypes.h"

class QLineEdit;
class QString;
class QWidget;

namespace dde {

// The refusals: what was typed is no number, or lies outside the field's range (%1 and %2).
constexpr const char* kIntegerText = "整数を入力してください。";
constexpr const char* kIntegerRangeText = "%1 から %2 までの整数を入力してください。";
constexpr const char* kNumberText = "数値を入力してください。";
constexpr const char* kNumberRangeText = "%1 から %2 までの数値を入力してください。";

QString RealText(double v);   // 15 significant digits
QString FieldText(double v);  // 6 significant digits: what a field shows of a real
QString FloatText(float v);   // 6 significant digits

// Reads an integer in nMin..nMax; kIntegerText or kIntegerRangeText otherwise.
BOOL ReadInt(QWidget* pParent, QLineEdit* pEdit, int nMin, int nMax, int& nValue);
// Reads a finite number in dMin..dMax; kNumberText or kNumberRangeText otherwise.
BOOL ReadReal(QWidget* pParent, QLineEdit* pEdit, double dMin, double dMax, double& dValue);
// As ReadReal, held as a float (the range texts use 6 digits).
BOOL ReadFloat(QWidget* pParent, QLineEdit* pEdit, double dMin, double dMax, float& fValue);

void ShowInt(QLineEdit* pEdit, int nValue);
void ShowReal(QLineEdit* pEdit, double dValue);
void ShowFloat(QLineEdit* pEdit, float fValue);

}  // namespace dde
