// The board-file layer that VACATER and GAUGEBAR share: text fields, record
// files, the status record, DOS paths on the host, code page 437, the host
// services and the run-time stop.
#ifndef BBSDATA_BBSDATA_H_
#define BBSDATA_BBSDATA_H_

#include "common/coding.h"
#include "common/cp437.h"
#include "common/dos_path.h"
#include "common/env.h"
#include "common/outcome.h"
#include "common/record_file.h"
#include "common/replacement.h"
#include "common/status_record.h"
#include "common/text_field.h"

#endif  // BBSDATA_BBSDATA_H_
