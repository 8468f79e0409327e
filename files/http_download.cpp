// Placeholder: see the header.
#include "files/http_download.h"

void CancelHttpDownload() { ++CancelHttpDownloadCount; }
