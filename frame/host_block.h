// A block of the host's global memory, locked for as long as it is held
// and unlocked and freed when it goes out of scope. Move-only.
#pragma once

#include <cstddef>
#include <utility>

#include "frame/host/win32.h"

class HostBlock {
 public:
  HostBlock() = default;
  // Zero-filled memory of the given size, locked; empty when either the
  // allocation or the lock failed (nothing is then held).
  static HostBlock Allocate(size_t bytes) {
    HostBlock block;
    block.handle_ = GlobalAlloc(GHND, bytes);
    if (block.handle_ == nullptr) return block;
    block.data_ = GlobalLock(block.handle_);
    if (block.data_ == nullptr) {
      GlobalFree(block.handle_);
      block.handle_ = nullptr;
    }
    return block;
  }
  HostBlock(HostBlock&& other) noexcept
      : handle_(std::exchange(other.handle_, nullptr)), data_(std::exchange(other.data_, nullptr)) {}
  HostBlock& operator=(HostBlock&& other) noexcept {
    if (this != &other) {
      Free();
      handle_ = std::exchange(other.handle_, nullptr);
      data_ = std::exchange(other.data_, nullptr);
    }
    return *this;
  }
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  ~HostBlock() { Free(); }

  explicit operator bool() const { return data_ != nullptr; }
  void* data() const { return data_; }
  template <typename T>
  T* as() const {
    return static_cast<T*>(data_);
  }

  // Unlocks and frees the block now; the block is empty afterwards.
  void Free() {
    if (handle_ == nullptr) return;
    GlobalUnlock(handle_);
    GlobalFree(handle_);
    handle_ = nullptr;
    data_ = nullptr;
  }

 private:
  HGLOBAL handle_ = nullptr;
  void* data_ = nullptr;
};
