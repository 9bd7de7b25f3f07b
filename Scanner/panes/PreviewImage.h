#pragma once

class CxImage;
class CZoomablePreviewDoc;

// Puts a page into a preview pane's document, or clears the pane (no image), and refreshes
// its view. The pane shows its own copy: plain, or converted to 24 bits and smoothed with the
// 3 x 3 filter. Handed the document's own display image, the source page stays and a
// smoothed copy is reused, so repeated paint steps filter nothing again. keepZoom keeps the
// scale and scroll position; otherwise the page is fitted.
void SetPreviewImage(CxImage* image, CZoomablePreviewDoc* document, bool smooth, bool keepZoom);

// Saves the image as TIFF over the file it records, through a temporary file in the same
// folder: a failed save leaves the old file whole. False when it failed or records no path.
bool SaveOverRecordedFile(CxImage& image);
