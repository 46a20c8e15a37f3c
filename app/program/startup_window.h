#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The start-up window: shown while the start-up steps run, with their status line and
// progress bar. It never closes by itself; the start-up sequence hides it.
class TForm1 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 394;
    static constexpr int ClientHeight = 175;

    explicit TForm1(QWidget *parent = nullptr);

    void setStatus(const QString &text);
    void setProgressMaximum(int maximum);
    void setProgress(int value);

    QLabel *statusLabel() const { return m_status; }
    QLabel *versionLabel() const { return m_version; }
    QProgressBar *progressBar() const { return m_bar; }

    // "ver. " and the version, padded on the right with "0" to at least six characters.
    static QString versionLabelText(const QString &version);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void repaintNow();

    QLabel *m_version = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
};
