// The board-file layer that VACATER and GAUGEBAR share: text fields, record
// files, the status record, DOS paths on the host, code page 437, the host
// services and the run-time stop.
#ifndef COMMON_BBSDATA_H_
#define COMMON_BBSDATA_H_

#include "common/board/coding.h"
#include "common/board/cp437.h"
#include "common/board/record_file.h"
#include "common/board/replacement.h"
#include "common/board/status_record.h"
#include "common/board/text_field.h"
#include "common/drives/dos_path.h"
#include "common/host/env.h"
#include "common/outcome.h"

#endif  // COMMON_BBSDATA_H_
