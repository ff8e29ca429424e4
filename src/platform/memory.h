// The memory concern of the seam: the large blocks a program asks for at
// start-up, which a DOS program could be refused.
#pragma once

#include <cstddef>

namespace os {

class Memory {
 public:
  virtual ~Memory() = default;
  virtual void* AllocateBlock(size_t size) = 0; // nullptr when refused
  virtual void FreeBlock(void* block) = 0;
};

}  // namespace os
