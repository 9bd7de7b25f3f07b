/*
 * Installs a box handler for the object's lifetime that stores each call and returns the answer
 * held at that moment, so SetAnswer affects later boxes.
 */
#include "BoxRecorder.h"

BoxRecorder::BoxRecorder(int answer) : m_answer(answer)
{
    SetBoxHandler([this](const std::string& text, BoxIcon icon, BoxButtons buttons, const std::string& title) {
        m_boxes.push_back({text, icon, buttons, title});
        return m_answer;
    });
}

BoxRecorder::~BoxRecorder()
{
    SetBoxHandler({});
}

std::vector<std::string> BoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const Box& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}
