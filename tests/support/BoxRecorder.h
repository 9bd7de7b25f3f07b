#pragma once

#include "MessageBox.h"

#include <string>
#include <vector>

// Takes the place of message boxes while it lives: records each and answers with a set result.
class BoxRecorder {
public:
    struct Box {
        std::string text;
        BoxIcon icon;
        BoxButtons buttons;
        std::string title;
    };

    explicit BoxRecorder(int answer = IDOK);
    ~BoxRecorder();

    const std::vector<Box>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const;
    void SetAnswer(int answer) { m_answer = answer; }

private:
    std::vector<Box> m_boxes;
    int m_answer;
};
