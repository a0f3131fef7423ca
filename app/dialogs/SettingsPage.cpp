/*
 * Supplies the settings page base, which keeps a table of bindings between page members and
 * controls, copies them either way in UpdateData, and lays controls out in a form above a stretch.
 * Each field maker creates a control, records its kind, member pointer and range, and returns the
 * control for AddRow, AddRadios or a grid to place. Binding order is the order in which UpdateData
 * reads and stops. CStepEdit's arrows emit Stepped, and OnSpin wraps the page's step handler in a
 * read and a show.
 */
#include "app/dialogs/SettingsPage.h"

#include "app/HelpKeyFilter.h"
#include "app/dialogs/DataExchange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>

#include <cstdlib>

CStepEdit::CStepEdit(const QString& name, QWidget* pParent) : QAbstractSpinBox(pParent)
{
    setObjectName(name);
    lineEdit()->setObjectName(name + QStringLiteral("Edit"));
    // The page reads and checks the text when it is left; typing is never held back.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setKeyboardTracking(true);
}

void CStepEdit::stepBy(int nSteps)
{
    const int direction = nSteps > 0 ? +1 : -1;
    // Example: stepBy(-3) emits Stepped(-1) three times, and stepBy(0) emits nothing.
    for (int i = 0; i < std::abs(nSteps); ++i)
        emit Stepped(direction);
}

QAbstractSpinBox::StepEnabled CStepEdit::stepEnabled() const
{
    // A read-only field greys both arrows, and keys and the wheel do not step it.
    return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

QSize CStepEdit::sizeHint() const
{
    ensurePolished();
    // Room for the longest texts the pages show (15 significant digits are rarely all used).
    const QFontMetrics fm = fontMetrics();
    // The width is a sample text plus 2 pixels, and the style then adds the frame and the arrow
    // area.
    const int w = fm.horizontalAdvance(QStringLiteral("-0.000000000")) + 2;
    const int h = lineEdit()->sizeHint().height();
    QStyleOptionSpinBox opt;
    initStyleOption(&opt);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &opt, QSize(w, h), this);
}

QSize CStepEdit::minimumSizeHint() const
{
    // This equals the size hint, so a layout never squeezes the field below the sample text.
    return sizeHint();
}

QLabel* PageLabel(const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

CSettingsPage::CSettingsPage(int nTemplateId, const char* pszCaption)
    : m_layout(new QVBoxLayout(this)), m_form(new QFormLayout),
      m_nTemplateId(nTemplateId), m_caption(QString::fromUtf8(pszCaption))
{
    // Fields grow to the row's width, and a field never wraps below its label.
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    m_form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_layout->addLayout(m_form);
    // The stretch keeps the rows packed at the top, and AddGrid inserts its grids before it.
    m_layout->addStretch(1);
    // F1 on the page opens the page's own help.
    setProperty(CHelpKeyFilter::kTemplateIdProperty, nTemplateId);
}

BOOL CSettingsPage::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CSettingsPage::OnSetActive() { return TRUE; }

BOOL CSettingsPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CSettingsPage::UpdateData(BOOL bSaveAndValidate)
{
    if (!bSaveAndValidate) {
        for (const Binding& b : m_bindings) {
            switch (b.kind) {
            case Binding::Int: dde::ShowInt(static_cast<QLineEdit*>(b.control), *static_cast<int*>(b.member)); break;
            case Binding::Real: dde::ShowReal(static_cast<QLineEdit*>(b.control), *static_cast<double*>(b.member)); break;
            case Binding::Float: dde::ShowFloat(static_cast<QLineEdit*>(b.control), *static_cast<float*>(b.member)); break;
            case Binding::Check: static_cast<QCheckBox*>(b.control)->setChecked(*static_cast<int*>(b.member) != 0); break;
            case Binding::Radio: {
                auto* group = static_cast<QButtonGroup*>(b.control);
                if (QAbstractButton* button = group->button(*static_cast<int*>(b.member))) {
                    button->setChecked(true);
                } else if (QAbstractButton* checked = group->checkedButton()) {
                    // The member holds no button's id (for instance -1), so the checked button is
                    // cleared. An exclusive group will not uncheck its checked button, which is
                    // why exclusivity is lifted around the change.
                    group->setExclusive(false);
                    checked->setChecked(false);
                    group->setExclusive(true);
                }
                break;
            }
            }
        }
        return TRUE;
    }
    // This is cleared on each read, so RefusedField reports only this read's refusal.
    m_pRefused = nullptr;
    for (const Binding& b : m_bindings) {
        BOOL ok = TRUE;
        switch (b.kind) {
        case Binding::Int:
            // A FALSE from a typed read is a refusal. Check boxes and radio groups never set ok to
            // FALSE, so a refusal always comes from a field's line edit.
            ok = dde::ReadInt(this, static_cast<QLineEdit*>(b.control), int(b.lo), int(b.hi), *static_cast<int*>(b.member));
            break;
        case Binding::Real:
            ok = dde::ReadReal(this, static_cast<QLineEdit*>(b.control), b.lo, b.hi, *static_cast<double*>(b.member));
            break;
        case Binding::Float:
            ok = dde::ReadFloat(this, static_cast<QLineEdit*>(b.control), b.lo, b.hi, *static_cast<float*>(b.member));
            break;
        case Binding::Check: *static_cast<int*>(b.member) = static_cast<QCheckBox*>(b.control)->isChecked() ? 1 : 0; break;
        case Binding::Radio: {
            const int id = static_cast<QButtonGroup*>(b.control)->checkedId();
            if (id >= 0)
                *static_cast<int*>(b.member) = id;
            break;
        }
        }
        if (!ok) {
            m_pRefused = static_cast<QWidget*>(b.control);
            // Reading stops at the first refusal, and RefusedField then points at that field's
            // line edit.
            return FALSE;
        }
    }
    return TRUE;
}

CStepEdit* CSettingsPage::IntField(const char* name, int* pMember, int nMin, int nMax)
{
    auto* field = new CStepEdit(QString::fromLatin1(name));
    // The binding holds the field's line edit, not the spin box, and stores the range as doubles.
    // The member pointer is kept raw, so the member must live as long as the page.
    m_bindings.push_back({Binding::Int, field->Edit(), pMember, double(nMin), double(nMax)});
    return field;
}

CStepEdit* CSettingsPage::RealField(const char* name, double* pMember, double dMin, double dMax)
{
    auto* field = new CStepEdit(QString::fromLatin1(name));
    m_bindings.push_back({Binding::Real, field->Edit(), pMember, dMin, dMax});
    return field;
}

CStepEdit* CSettingsPage::FloatField(const char* name, float* pMember, double dMin, double dMax)
{
    auto* field = new CStepEdit(QString::fromLatin1(name));
    m_bindings.push_back({Binding::Float, field->Edit(), pMember, dMin, dMax});
    return field;
}

QCheckBox* CSettingsPage::Check(const char* text, const char* name, int* pMember)
{
    auto* check = new QCheckBox(QString::fromUtf8(text));
    check->setObjectName(QString::fromLatin1(name));
    m_bindings.push_back({Binding::Check, check, pMember, 0, 0});
    return check;
}

QButtonGroup* CSettingsPage::Radios(std::initializer_list<const char*> texts, const char* name, int* pMember)
{
    // The group is a child of the page, which is how RadioGroup finds it by object name.
    auto* group = new QButtonGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    int id = 0;
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromUtf8(text));
        radio->setObjectName(QString::fromLatin1(name) + QString::number(id));
        group->addButton(radio, id++);
    }
    m_bindings.push_back({Binding::Radio, group, pMember, 0, 0});
    return group;
}

QButtonGroup* CSettingsPage::RadioGroup(const char* name) const
{
    // Returns null when no group has that name.
    return findChild<QButtonGroup*>(QString::fromLatin1(name));
}

void CSettingsPage::OnSpin(CStepEdit* field, std::function<void(int)> step)
{
    // A refused read returns before step, so the step works only on values just validated and the
    // bad text stays for correction.
    connect(field, &CStepEdit::Stepped, this, [this, step](int nDirection) {
        if (!UpdateData(TRUE))
            return;
        step(nDirection);
        UpdateData(FALSE);
    });
}

void CSettingsPage::OnClick(QAbstractButton* pButton, std::function<void()> fn)
{
    // clicked fires on user clicks and not on setChecked, so UpdateData(FALSE) does not re-run
    // these handlers.
    connect(pButton, &QAbstractButton::clicked, this, [fn] { fn(); });
}

void CSettingsPage::OnClick(QButtonGroup* pGroup, std::function<void()> fn)
{
    // idClicked fires for a click on any button of the group. The id is dropped because the
    // handlers read the members through UpdateData.
    connect(pGroup, &QButtonGroup::idClicked, this, [fn](int) { fn(); });
}

void CSettingsPage::Enable(std::initializer_list<QWidget*> widgets, bool bEnable)
{
    for (QWidget* w : widgets)
        if (w)
            w->setEnabled(bEnable);
}

namespace {

// A control that takes typed input: what a label's mnemonic should move to.
bool IsField(const QWidget* w)
{
    return qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w);
}

// The widgets side by side, at their natural widths.
QHBoxLayout* Line(const std::vector<QWidget*>& widgets)
{
    auto* line = new QHBoxLayout;
    for (QWidget* w : widgets)
        line->addWidget(w);
    line->addStretch(1);
    return line;
}

}  // namespace

void CSettingsPage::AddRow(std::initializer_list<QWidget*> widgets)
{
    std::vector<QWidget*> row;
    for (QWidget* w : widgets)
        if (w)
            row.push_back(w);
    if (row.empty())
        return;
    auto* label = qobject_cast<QLabel*>(row.front());
    // A check box heads a row only when the widget right after it is a field.
    const bool checkBeforeField = row.size() > 1 && qobject_cast<QCheckBox*>(row.front()) && IsField(row[1]);
    if ((label && row.size() > 1) || checkBeforeField) {
        const std::vector<QWidget*> rest(row.begin() + 1, row.end());
        // Example: {label, yMin, dash, yMax} puts the label in the label column and makes yMin its
        // buddy, since the dash is not a field. yMin, the dash and yMax then share one line.
        if (label) {
            for (QWidget* w : rest)
                if (IsField(w)) {
                    label->setBuddy(w);
                    break;
                }
        }
        m_form->addRow(row.front(), Line(rest));
        return;
    }
    // A lone label gets a top margin of a third of a line height, except on the form's first row.
    if (row.size() == 1 && label && m_form->rowCount() > 0) {
        // A heading: a little space from the rows above it.
        label->setContentsMargins(0, label->fontMetrics().height() / 3, 0, 0);
    }
    // Any other row spans both columns: a single widget on its own, or several widgets in one
    // left-aligned line.
    if (row.size() == 1)
        m_form->addRow(row.front());
    else
        m_form->addRow(Line(row));
}

void CSettingsPage::AddRadios(QButtonGroup* pGroup, const char* caption)
{
    if (caption)
        AddRow({PageLabel(caption)});
    std::vector<QWidget*> radios;
    for (QAbstractButton* b : pGroup->buttons())
        radios.push_back(b);
    m_form->addRow(Line(radios));
}

QGridLayout* CSettingsPage::AddGrid()
{
    auto* grid = new QGridLayout;
    // count() - 1 is the position of the trailing stretch, so each grid lands below the form and
    // any earlier grids but above the stretch.
    m_layout->insertLayout(m_layout->count() - 1, grid);
    return grid;
}

QPushButton* CSettingsPage::DefaultButton(const char* name, std::function<void()> fn)
{
    auto* button = new QPushButton(QString::fromUtf8("ﾃﾞﾌｫﾙﾄ(&D)"));
    button->setObjectName(QString::fromLatin1(name));
    // Not auto-default, so Enter does not press it.
    button->setAutoDefault(false);
    OnClick(button, std::move(fn));
    auto* line = new QHBoxLayout;
    // The leading stretch pushes the button to the right edge.
    line->addStretch(1);
    line->addWidget(button);
    m_form->addRow(line);
    return button;
}
