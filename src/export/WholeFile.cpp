/*
 * Runs the callback on a sink over the target, then flushes before committing; an exception skips
 * the commit.
 */
#include "WholeFile.h"

#include "DescriptorSink.h"
#include "SaveTarget.h"

namespace korvane {

void WriteWholeFile(const std::filesystem::path& path,
                    const std::function<void(ByteSink&)>& write) {
    SaveTarget target(path);
    DescriptorSink sink(target.fd());
    write(sink);
    sink.Flush();
    target.Commit();
}

}  // namespace korvane
