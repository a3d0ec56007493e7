// replaced by the admin forms
