// Where a field item's value lives: binding `param` of the table names a
// place in the configuration, the user being edited or the layout buffer.
#pragma once

#include <cstddef>
#include <cstdint>


struct BindingTarget {
  uint8_t* data = nullptr;  // nullptr: the binding names nothing
  size_t size = 0;          // bytes the binding's elements may span
};

BindingTarget TargetOf(int binding);

// A binding made from the member it binds (see Bind in menu_table_parts.h):
// the table names the member, the binding's number and size come from it.
enum class BoundRecord : uint8_t { kConfig, kUser, kWebSettings };
struct BindingPlace {
  BoundRecord record;
  size_t offset;
  size_t size;
};
// The same place gets the same binding; 0 (naming nothing) once the numbers
// a menu item can hold are used up, which RegisteredBindingsOverflowed tells.
int RegisterBinding(BindingPlace place);
bool RegisteredBindingsOverflowed();


// The layout being edited, one record of the layout file.
inline constexpr size_t kLayoutBufferSize = 2282;
extern uint8_t LayoutBuffer[kLayoutBufferSize];
