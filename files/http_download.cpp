// Placeholder: see the header.
#include "files/http_download.h"

HttpDownloadState ActiveDownload;
int CancelHttpDownloadCount = 0;

void CancelHttpDownload() { ++CancelHttpDownloadCount; }
