#pragma once

#include <QLabel>

#include <memory>

class QMovie;

// An animation control: plays an animated image from the program's resources in a label, over
// the dialog's background. A clip that cannot be read shows nothing and never fails the caller.
class CAnimateCtrl : public QLabel {
public:
    explicit CAnimateCtrl(QWidget* parent = nullptr);
    ~CAnimateCtrl() override;

    // Opens the clip (a Qt resource path); false when it cannot be read.
    bool Open(const QString& clip);
    // Plays the open clip from its first frame, over and over.
    bool Play();
    void Stop();
    void Close();
    bool IsPlaying() const;

private:
    std::unique_ptr<QMovie> m_movie;
};
