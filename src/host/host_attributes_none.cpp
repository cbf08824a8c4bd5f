// The host layer's extended attributes where the host keeps none beside
// the owner, group and mode.

#include "host.h"

host_error host_copy_attributes(host_file, host_file) {
    return 0;
}
