// Overloaded{handlers...}: one callable made of several lambdas, for std::visit over the
// engine's variants (a handler per alternative).
#pragma once

namespace vesk {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace vesk
