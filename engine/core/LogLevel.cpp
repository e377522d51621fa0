// The log's level query, apart from the sinks in Log.cpp.
#include <spdlog/logger.h>

#include "engine/core/Log.h"

namespace engine {

bool Log::Enabled(LogLevel level) {
    return logger().should_log(level == LogLevel::Info ? spdlog::level::info : spdlog::level::err);
}

}  // namespace engine
