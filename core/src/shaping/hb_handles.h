// Owning handles for HarfBuzz objects; HarfBuzz types never leave core/src/shaping.
#pragma once

#include <hb-ot.h>
#include <hb.h>

#include <utility>

namespace core {

/// Holds one reference to a HarfBuzz object: copying takes another reference,
/// destruction gives it back.
template <class T, void (*Destroy)(T*), T* (*Reference)(T*)>
class HbHandle {
public:
    HbHandle() = default;
    /// Adopts a reference the caller owns (as returned by a *_create function).
    explicit HbHandle(T* adopted) : m_p(adopted) {}
    HbHandle(const HbHandle& o) : m_p(o.m_p ? Reference(o.m_p) : nullptr) {}
    HbHandle(HbHandle&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    HbHandle& operator=(HbHandle o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~HbHandle() {
        if (m_p) Destroy(m_p);
    }

    T* get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T* m_p = nullptr;
};

using HbBlob = HbHandle<hb_blob_t, hb_blob_destroy, hb_blob_reference>;
using HbFace = HbHandle<hb_face_t, hb_face_destroy, hb_face_reference>;
using HbFont = HbHandle<hb_font_t, hb_font_destroy, hb_font_reference>;
using HbBuffer = HbHandle<hb_buffer_t, hb_buffer_destroy, hb_buffer_reference>;
using HbDrawFuncs = HbHandle<hb_draw_funcs_t, hb_draw_funcs_destroy, hb_draw_funcs_reference>;

}  // namespace core
