// One visitor made of several lambdas, for `std::visit` over the editor's variants.
#pragma once

namespace kavro_editor::detail {

/// `std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, v)` calls the lambda that takes the held type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace kavro_editor::detail
