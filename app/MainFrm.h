// The main window: title, and the view as its central widget.
#pragma once

#include <QMainWindow>

class CQuorvelView;

class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    CQuorvelView* GetActiveView() const { return m_view; }

private:
    CQuorvelView* m_view = nullptr;
};
