// QtProcessStarter: detached starts through QProcess (no shell, no zombie left behind).
#pragma once

#include "platform/process.h"

namespace quarvo {

class QtProcessStarter : public ProcessStarter {
public:
    bool start(const std::string &program, const std::vector<std::string> &args,
               const std::string &workingFolder) override;
};

} // namespace quarvo
