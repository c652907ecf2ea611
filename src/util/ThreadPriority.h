#pragma once
// The nice value of the calling thread. On Linux every thread has its own, and a
// thread or process started from it inherits it. Without privileges it can only
// go up (the thread gets less of the processors), never back.

namespace tarvel {

// Raises the calling thread's nice value by `by`, up to 19; quietly does nothing
// when the system refuses.
void LowerCurrentThreadPriority(int by);

} // namespace tarvel
