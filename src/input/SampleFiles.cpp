#include "input/SampleFiles.h"

namespace rastelle {

// Recording the samples arrives with the sample-file feature; until then there is nothing to record.
void RecordSampleFiles(Context&) {}

}  // namespace rastelle
