/*
 * Provides the web view, the loader and the switching between them for scenes built around a page.
 * A scene calls addGroundAndLoader() and then addWebView(), whose callbacks lead to the scene's
 * virtual handlers. The handlers use showLoading() and showPage(), which keep just one of page and
 * loader visible.
 */
#include "Classes/frames/WebPageScene.h"

#include "Classes/resources/ZeltoRes.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/web/WebView.h"

using namespace eng;

void WebPageScene::addGroundAndLoader() {
    const Size visible = Director::getInstance()->getVisibleSize();
    addChild(ColorLayer::create(Color4B(255, 255, 255, 255)));
    loader = ZeltoRes::createSprite("internal/Loader.png");
    if (!loader)
        return;
    loader->setName("loader");
    loader->setColor(Color3B(255, 102, 0));
    loader->setPosition(visible.width / 2, visible.height / 2);
    loader->setScale(0.75f);
    addChild(loader, 10);
    // Twelve steps of 30 degrees make a full turn in 12 * 0.075 = 0.9 s.
    loader->runAction(RepeatForever::create(
        Sequence::create(DelayTime::create(0.075f),
                         CallFunc::create([l = loader] { l->setRotation(l->getRotation() + 30); }))));
}

void WebPageScene::addWebView(const Vec2& position, const Size& size, const std::string& address) {
    webView = WebView::create();
    webView->setName("webView");
    webView->setAnchorPoint(Vec2(0.5f, 0.5f));
    webView->setPosition(position);
    webView->setContentSize(size);
    webView->setScalesPageToFit(true);
    webView->setVisible(false);
    webView->setOnShouldStartLoading(
        [this](WebView*, const std::string& u) { return shouldStartLoading(u); });
    webView->setOnDidFinishLoading([this](WebView*, const std::string& u) { didFinishLoading(u); });
    webView->setOnDidFailLoading([this](WebView*, const std::string& u) { didFailLoading(u); });
    addChild(webView);
    // Comes last, so the handlers are in place before the first address is asked for.
    webView->loadURL(address);
}

void WebPageScene::showLoading() {
    if (webView)
        webView->setVisible(false);
    if (loader)
        loader->setVisible(true);
}

void WebPageScene::showPage() {
    if (loader)
        loader->setVisible(false);
    if (webView)
        webView->setVisible(true);
}

void WebPageScene::dropWebView() {
    if (!webView)
        return;
    webView->removeFromParent();
    // Later calls test this pointer, so it must not keep pointing at a removed view.
    webView = nullptr;
}

void WebPageScene::didFailLoading(const std::string&) {
    showLoading();
    eng::showMessageBox(kFailTitle, kFailText);
}
