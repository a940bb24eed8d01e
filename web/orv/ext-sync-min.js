/*
 * Client side of the Ext JS bridge. The server's replies are JavaScript; every ajax request
 * the server generates names AjaxSuccess and AjaxFailure. Parameter values are sent
 * percent-encoded (encodeURIComponent) and decoded by the server.
 */

// The loading elements, shown until the start page's script removes them. Registered before
// the page's own Ext.onReady function, so they exist when it runs.
Ext.onReady(function () {
  var body = Ext.getBody();
  if (!Ext.get("loading-mask")) {
    Ext.DomHelper.insertFirst(body, { tag: "div", id: "loading-mask", cls: "orv-loading-mask" });
  }
  if (!Ext.get("loading")) {
    Ext.DomHelper.insertFirst(body, {
      tag: "div", id: "loading", cls: "orv-loading",
      children: [{ tag: "span", html: "Loading..." }]
    });
  }
});

// Runs a reply in global scope, where the page's objects live.
function AjaxSuccess(response, options) {
  var text = response && response.responseText;
  if (!text) {
    return;
  }
  try {
    (0, eval)(text);
  } catch (e) {
    Ext.Msg.show({
      title: "Error",
      msg: Ext.String.htmlEncode(String(e && e.message ? e.message : e)),
      icon: Ext.Msg.ERROR,
      buttons: Ext.Msg.OK
    });
  }
}

// Shows why a request failed; the server's own text, when it sent one, is shown as text.
function AjaxFailure(response, options) {
  var status = response ? response.status : 0;
  var detail = response && response.responseText ? response.responseText : "";
  var what = status ? "HTTP " + status + " " + (response.statusText || "") :
    "The server could not be reached.";
  Ext.Msg.show({
    title: "Error",
    msg: Ext.String.htmlEncode(what) + (detail ? "<br/>" + Ext.String.htmlEncode(detail) : ""),
    icon: Ext.Msg.ERROR,
    buttons: Ext.Msg.OK
  });
}
