// The About box: the program's icon, name and version, the build width, and two link buttons
// (web page and mail address) that hand their fixed targets to the launcher.
#pragma once

#include <QAbstractButton>
#include <QDialog>

class QLabel;

// A button drawn as an underlined link: blue, red while pressed.
class CLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    CLinkButton(const QString& caption, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 100;
    static constexpr const char* kWebPage = "https://marvolet.example.org/";
    static constexpr const char* kMailAddress = "support@marvolet.example.org";

    explicit CAboutDlg(QWidget* parent = nullptr);

    void OnWebPage();
    void OnMailTo();

    CLinkButton* m_webButton = nullptr;   // 1175
    CLinkButton* m_mailButton = nullptr;  // 1176
    QLabel* m_buildWidth = nullptr;       // 1285
};
