#pragma once

class QThreadPool;

namespace platform {

/// A pool of worker threads apart from Qt's global one: Qt's painting splits the scaling of a big picture
/// over the global pool and waits for it, so long work there (a page decoded, a PDF's pages counted) would
/// hold the window's paint. The pool is never destroyed. When the application is about to quit, work not
/// begun is dropped and work under way is not waited for (poppler can take seconds over a broken file):
/// the program never hangs at its end.
QThreadPool* MakeWorkerPool(int minThreads);

}  // namespace platform
