#include "app/dialogs/SettingsPage.h"

#include "app/HelpKeyFilter.h"
#include "app/dialogs/DataExchange.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

CStepEdit::CStepEdit(const QString& name, QWidget* pParent) : QWidget(pParent)
{
    setObjectName(name);
    m_edit = new QLineEdit;
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_edit->setMaximumWidth(110);
    m_up = new QToolButton;
    m_up->setObjectName(QStringLiteral("up"));
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton;
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setArrowType(Qt::DownArrow);
    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(0);
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    row->addWidget(m_edit);
    row->addLayout(arrows);
    connect(m_up, &QToolButton::clicked, this, [this] { emit Stepped(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

QLabel* PageLabel(const char* text, const char* name)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    if (name)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

CSettingsPage::CSettingsPage(int nTemplateId, const char* pszCaption)
    : m_grid(new QGridLayout(this)), m_nTemplateId(nTemplateId), m_caption(QString::fromUtf8(pszCaption))
{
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
    m_pRefused = nullptr;
    for (const Binding& b : m_bindings) {
        BOOL ok = TRUE;
        switch (b.kind) {
        case Binding::Int:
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
            return FALSE;
        }
    }
    return TRUE;
}

CStepEdit* CSettingsPage::IntField(const char* name, int* pMember, int nMin, int nMax)
{
    auto* field = new CStepEdit(QString::fromLatin1(name));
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
    return findChild<QButtonGroup*>(QString::fromLatin1(name));
}

void CSettingsPage::OnSpin(CStepEdit* field, std::function<void(int)> step)
{
    connect(field, &CStepEdit::Stepped, this, [this, step](int nDirection) {
        if (!UpdateData(TRUE))
            return;
        step(nDirection);
        UpdateData(FALSE);
    });
}

void CSettingsPage::OnClick(QAbstractButton* pButton, std::function<void()> fn)
{
    connect(pButton, &QAbstractButton::clicked, this, [fn] { fn(); });
}

void CSettingsPage::OnClick(QButtonGroup* pGroup, std::function<void()> fn)
{
    connect(pGroup, &QButtonGroup::idClicked, this, [fn](int) { fn(); });
}

void CSettingsPage::Enable(std::initializer_list<QWidget*> widgets, bool bEnable)
{
    for (QWidget* w : widgets)
        if (w)
            w->setEnabled(bEnable);
}

void CSettingsPage::AddRow(std::initializer_list<QWidget*> widgets)
{
    const int row = m_grid->rowCount();
    int column = 0;
    for (QWidget* w : widgets) {
        if (w)
            m_grid->addWidget(w, row, column);
        ++column;
    }
}

void CSettingsPage::AddRadios(QButtonGroup* pGroup, const char* caption)
{
    if (caption)
        AddRow({PageLabel(caption)});
    const int row = m_grid->rowCount();
    auto* line = new QHBoxLayout;
    for (QAbstractButton* b : pGroup->buttons())
        line->addWidget(b);
    line->addStretch();
    m_grid->addLayout(line, row, 0, 1, -1);
}

QPushButton* CSettingsPage::DefaultButton(const char* name, std::function<void()> fn)
{
    auto* button = new QPushButton(QString::fromUtf8("ﾃﾞﾌｫﾙﾄ(&D)"));
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    OnClick(button, std::move(fn));
    AddRow({nullptr, nullptr, button});
    return button;
}
