/*
 * Fills the shared TypeRegistry with the UI component types, each paired with its base type and a
 * name string.
 */
#include "engine/ui/UiTypes.h"

#include "engine/core/Registration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/ObjectSwitch.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUiTypes() {
    TypeRegistry& r = TypeRegistry::Instance();
    r.Register<RectTransform, Component>("RectTransform");
    r.Register<Canvas, Component>("Canvas");
    // Image and Text below name UiGraphic as their base, so it is entered ahead of them.
    r.Register<UiGraphic, Component>("UiGraphic");
    r.Register<Image, UiGraphic>("Image");
    r.Register<Text, UiGraphic>("Text");
    r.Register<Button, Component>("Button");
    r.Register<ObjectSwitch, Component>("ObjectSwitch");
}

}  // namespace engine
