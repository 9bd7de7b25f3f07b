/*
 * Plays an animated image through a QMovie that the control owns and the label base only points
 * to, so Close unhooks the label before deleting the movie.
 */
#include "CAnimateCtrl.h"

#include <QMovie>

CAnimateCtrl::CAnimateCtrl(QWidget* parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAlignment(Qt::AlignCenter);
}

CAnimateCtrl::~CAnimateCtrl()
{
    Close();
}

bool CAnimateCtrl::Open(const QString& clip)
{
    // The old clip goes first, so a failed open leaves the control empty.
    Close();
    auto movie = std::make_unique<QMovie>(clip);
    if (!movie->isValid())
        return false;
    // Decoded frames are kept for the following rounds.
    movie->setCacheMode(QMovie::CacheAll);
    m_movie = std::move(movie);
    setMovie(m_movie.get());
    return true;
}

bool CAnimateCtrl::Play()
{
    if (!m_movie)
        return false;
    m_movie->stop();
    m_movie->jumpToFrame(0);
    m_movie->start();
    return true;
}

void CAnimateCtrl::Stop()
{
    if (m_movie)
        m_movie->stop();
}

void CAnimateCtrl::Close()
{
    if (!m_movie)
        return;
    m_movie->stop();
    setMovie(nullptr);
    clear();
    m_movie.reset();
}

bool CAnimateCtrl::IsPlaying() const
{
    return m_movie && m_movie->state() == QMovie::Running;
}
