// Exports only the first two engine entry points, as a broken or foreign library would.
extern "C" {
void* mpv_create() { return nullptr; }
void mpv_terminate_destroy(void*) {}
}
