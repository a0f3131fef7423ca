// The base of the settings sheet's pages and the step-edit field they use.
//
// A page binds each of its members to a control (a typed field with its range, a check box or a
// radio group); UpdateData(TRUE) reads them in binding order and stops at the first refused
// field (one message; that member and the ones after it keep their values), UpdateData(FALSE)
// shows them. A radio group with no button checked keeps its member. The sheet runs OnInitDialog
// at a page's first activation, OnSetActive at every activation and OnKillActive when the page
// is left or OK is pressed on it.
#pragma once

#include "app/SettingData.h"
#include "common/WinTypes.h"

#include <QAbstractSpinBox>
#include <QWidget>
#include <climits>
#include <functional>
#include <initializer_list>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A spin box whose arrows keep no value of their own: an arrow (or the Up and Down keys, the
// wheel) reports +1 (up) or -1 (down) to the page for each step, and the page moves and clamps
// its member and shows it again. The text is the page's to read and check; the field's own line
// edit is named after the field with "Edit" added.
class CStepEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit CStepEdit(const QString& name, QWidget* pParent = nullptr);
    QLineEdit* Edit() const { return lineEdit(); }
    void stepBy(int nSteps) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
signals:
    void Stepped(int nDirection);

protected:
    StepEnabled stepEnabled() const override;
};

class CSettingsPage : public QWidget {
    Q_OBJECT
public:
    CSettingsPage(int nTemplateId, const char* pszCaption);
    int TemplateId() const { return m_nTemplateId; }
    QString Caption() const { return m_caption; }

    virtual void LoadSettings(const SettingData& data) = 0;
    virtual void SaveSettings(SettingData& data) = 0;

    virtual BOOL OnInitDialog();  // shows the members
    virtual BOOL OnSetActive();   // TRUE
    virtual BOOL OnKillActive();  // UpdateData(TRUE)

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    BOOL m_bInitialised = FALSE;
    QWidget* RefusedField() const { return m_pRefused; }

protected:
    // Controls, named by role. Without a range an integer field takes any int and a real field
    // any finite number.
    CStepEdit* IntField(const char* name, int* pMember, int nMin = INT_MIN, int nMax = INT_MAX);
    CStepEdit* RealField(const char* name, double* pMember, double dMin = -1e308, double dMax = 1e308);
    CStepEdit* FloatField(const char* name, float* pMember, double dMin = -3e38, double dMax = 3e38);
    QCheckBox* Check(const char* text, const char* name, int* pMember);
    // Radio buttons with ids 0, 1, ...; named name0, name1, ...
    QButtonGroup* Radios(std::initializer_list<const char*> texts, const char* name, int* pMember);
    QButtonGroup* RadioGroup(const char* name) const;
    // The arrows of field: read the fields (refused: nothing moves), step(direction), show.
    void OnSpin(CStepEdit* field, std::function<void(int)> step);
    // A control's handler that is not a spin: runs fn on every click.
    void OnClick(QAbstractButton* pButton, std::function<void()> fn);
    void OnClick(QButtonGroup* pGroup, std::function<void()> fn);
    static void Enable(std::initializer_list<QWidget*> widgets, bool bEnable);
    // Layout: one row of the page's form. A label followed by other widgets is the row's label
    // (and the buddy of its first field, so that its mnemonic works); a check box followed by a
    // field likewise; anything else spans the row, a lone label as the heading of the rows after
    // it. Null entries are skipped. AddRadios: a group's radio buttons on one row, under its
    // caption.
    void AddRow(std::initializer_list<QWidget*> widgets);
    void AddRadios(QButtonGroup* pGroup, const char* caption = nullptr);
    QPushButton* DefaultButton(const char* name, std::function<void()> fn);
    // A grid of its own below the form, for a page laid out in columns.
    QGridLayout* AddGrid();

    QVBoxLayout* m_layout;  // the page's layout: the form, then what AddGrid adds, then a stretch
    QFormLayout* m_form;

private:
    struct Binding {
        enum Kind { Int, Real, Float, Check, Radio } kind;
        QObject* control;
        void* member;
        double lo, hi;
    };
    std::vector<Binding> m_bindings;
    int m_nTemplateId;
    QString m_caption;
    QWidget* m_pRefused = nullptr;
};

QLabel* PageLabel(const char* text, const char* name = nullptr);
